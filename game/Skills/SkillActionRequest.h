// The skill action request: what a live skill fills for the skill action
// it queues (read by the action's Setup). The family fields are read by the
// families that use them.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Skills/Skill.h"

class TREAnimationResource;
class TREModelResource;

struct SkillActionRecord {
  int32_t skillId = -1;
  TMoveTarget target;
  TSkillUseParameters use;
  float interruptMoment = 0.5f;
  float triggerMoment = 0.5f;
  TREAnimationResource* animation = nullptr;  // not counted
  float speed = 1.0f;
  float fadeIn = 0.1f;   // seconds
  float fadeOut = 0.1f;  // seconds
  TMultimediaR* multimedia = nullptr;  // not counted
  // Touch.
  int32_t maxTargets = 1;
  float damageStart = 0.25f;
  float damageEnd = 0.75f;
  float rangeMin = 0.0f;
  float rangeMax = 0.0f;
  // Shockwave.
  float attachStart = 0.0f;
  float attachEnd = 1.0f;
  // Ranged.
  float minRange = -1.0f;
  float maxRange = -1.0f;
  TEVector3 triggerSource = {0.0f, 0.0f, 0.0f};
  TEVector3 triggerDestination = {0.0f, 0.0f, 0.0f};
  bool useWeapon = false;
  TREModelResource* attachedModel = nullptr;  // not counted; the action counts it
  float attachedStart = 0.0f;                 // percent
  float attachedEnd = 100.0f;
  int32_t attachedBone = -1;
  TEVector3 attachedOffset = {0.0f, 0.0f, 0.0f};
  // Multi-bolt and area: shots (ticks), their interval, the mana each costs,
  // the alternate launch line, the phase animations and media.
  int32_t totalShots = 10;
  float repeatDelay = 0.1f;  // seconds
  float burstFactor = 1.0f;  // the turn speed factor while the shots last
  float initialDelay = 1.0f; // seconds (area)
  float manaPerShot = 0.0f;
  int32_t alternate = 0;
  TEVector3 alternateSource = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TEVector3 alternateDestination = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TREAnimationResource* middleAnimation = nullptr;  // not counted
  TREAnimationResource* endAnimation = nullptr;     // not counted
  TMultimediaR* startMedia = nullptr;
  TMultimediaR* middleMedia = nullptr;
  TMultimediaR* endMedia = nullptr;
  // Area: the centre media, the ground media with their spawn delays and radii.
  TMultimediaR* centerMedia = nullptr;
  TMultimediaR* majorMedia = nullptr;
  TMultimediaR* minorMedia = nullptr;
  float majorDelay = 1.0f;   // seconds
  float minorDelay = 0.1f;   // seconds
  float majorRadius = 5.0f;  // metres
  float minorRadius = 1.0f;  // metres
};

