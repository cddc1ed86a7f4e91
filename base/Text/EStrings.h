// Lists of texts: the TEStrings interface of an indexed list of {text, value}
// items, its array implementation TEStringList, and the free functions that
// fill lists from text and join them back.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"

class TEStrings;

// Orders two items of a list by index: negative puts `a` first, positive `b`.
using TEStringsCompareFn = int32_t (*)(TEStrings* list, int32_t a, int32_t b);

// One item of a string list. Also kept on its own by readers that need a text
// with a number attached.
struct TEStringItem {
  TEStringItem() = default;
  TEStringItem(const char* textValue, int32_t itemValue) : text(textValue), value(itemValue) {}

  TEString text;
  int32_t value = 0;
};

// Indexed list of {text, value} items. Index operations outside 0..count-1 do
// nothing (or return null / 0 as stated).
class TEStrings {
 public:
  TEStrings() = default;
  TEStrings(const TEStrings&) = delete;
  TEStrings& operator=(const TEStrings&) = delete;
  virtual ~TEStrings() = default;

  // Appends an item (null text gives an empty text); the new index, or -1 when
  // the list could not grow.
  virtual int32_t Add(const char* text, int32_t value) = 0;
  // The item's text; null outside the range.
  virtual TEString* GetItem(int32_t index) const = 0;
  // The item's value; 0 outside the range.
  virtual int32_t GetValue(int32_t index) const = 0;
  virtual void SetText(int32_t index, const char* text) = 0;
  virtual void Set(int32_t index, const char* text, int32_t value) = 0;
  virtual void SetValue(int32_t index, int32_t value) = 0;
  // Stores a new item at index, moving the later ones up; index == count
  // appends. Nothing for a negative index or one past the count.
  virtual void Insert(int32_t index, const char* text, int32_t value) = 0;
  virtual void Swap(int32_t a, int32_t b) = 0;
  // Last index whose text equals `text` byte for byte; items without a text
  // buffer and a null text never match. -1 when absent.
  virtual int32_t IndexOf(const char* text) const = 0;
  // Last index holding `value`, or -1.
  virtual int32_t IndexOfValue(int32_t value) const = 0;
  // Removes the item, moving the later ones down.
  virtual void Delete(int32_t index) = 0;
  // Raises the capacity to exactly n when smaller and sets the count; items
  // exposed by growing are empty with value 0. Negative n changes nothing.
  virtual void SetCount(int32_t n) = 0;
  virtual int32_t GetCount() const = 0;
  // Quicksort of all items; equal items may change order.
  virtual void Sort(TEStringsCompareFn compare) = 0;
  // Sort by the texts, byte-wise; a text without a buffer counts as "".
  virtual void SortByText() = 0;
};

// Array implementation of TEStrings. Items below the count own their texts;
// items from the count up to the capacity are always empty with value 0.
class TEStringList : public TEStrings {
 public:
  TEStringList() = default;
  ~TEStringList() override;

  int32_t Add(const char* text, int32_t value) override;
  TEString* GetItem(int32_t index) const override;
  int32_t GetValue(int32_t index) const override;
  void SetText(int32_t index, const char* text) override;
  void Set(int32_t index, const char* text, int32_t value) override;
  void SetValue(int32_t index, int32_t value) override;
  void Insert(int32_t index, const char* text, int32_t value) override;
  void Swap(int32_t a, int32_t b) override;
  int32_t IndexOf(const char* text) const override;
  int32_t IndexOfValue(int32_t value) const override;
  void Delete(int32_t index) override;
  void SetCount(int32_t n) override;
  int32_t GetCount() const override { return count_; }
  void Sort(TEStringsCompareFn compare) override;
  void SortByText() override;

  // Adds every text of `other` with value 0; returns the first new index.
  int32_t AddStrings(const TEStrings& other);
  // Reallocates the array to exactly n items (0 frees it), freeing the texts
  // of the items cut off. Negative n, or a failed allocation, changes nothing.
  void SetCapacity(int32_t n);
  int32_t GetCapacity() const { return capacity_; }

 private:
  // Enlarges the capacity by the growth rule; false when it could not.
  bool Grow();

  TEStringItem* items_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
};

// Empties `destination` and adds every item of `source` with text and value.
void AssignFrom(const TEStrings& source, TEStringList& destination);
// 0 when an item already has the text (case matters), else the index of the
// new item (value 0).
int32_t AddIfAbsent(TEStrings& list, const char* text);
// Turns a-z into A-Z in every item's text.
void UpperCaseAll(TEStrings& list);
// Empties the list and adds every non-empty line of `text` with value 0. A line
// ends at a carriage return, a line feed or the end; after it one line feed
// and then one carriage return are skipped.
void SplitLines(const char* text, TEStrings& list);
// out = every item's text followed by a carriage return and a line feed.
void JoinLines(const TEStrings& list, TEString& out);
