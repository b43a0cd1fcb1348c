// The values a document publishes to DDE clients: one item per value, rendered
// as plain text or as a one-cell "XlTable" block, and the 14-item table every
// indicator topic carries.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/wintypes.h"
#include "platform/dde/ddeml.h"

// Owned by the main frame: the instance every DDE call uses, and the number
// registered for "XlTable" (0 until registered, so only text matches before).
extern DWORD DdeInst;
extern UINT XlTableFormat;

class CDDEItem {
 public:
  enum Type { TypeDbl = 0, TypeInt = 1, TypeShort = 2, TypeStr = 3, TypeBool = 4 };

  explicit CDDEItem(const char* name);
  virtual ~CDDEItem();
  CDDEItem(const CDDEItem&) = delete;
  CDDEItem& operator=(const CDDEItem&) = delete;

  // The XlTable block when format is XlTableFormat, else the text form with its
  // NUL. The caller owns the handle.
  virtual HDDEDATA Render(UINT format) = 0;
  virtual int GetType() = 0;
  void PostAdvise(HSZ topic);

  HSZ ItemHsz = nullptr;
  CString Name;
  int AdviseActive = 0;

 protected:
  // Stores nothing: tells clients the item has a new value when they hold a loop.
  void AdviseIfActive(HSZ topic) {
    if (AdviseActive) PostAdvise(topic);
  }
};

// The two ways a writer changes a value: Set stores and advises; Update does so
// only when the value differs (a NaN always differs) and returns whether it did.
template <typename T>
class CDDEItemOf : public CDDEItem {
 public:
  using CDDEItem::CDDEItem;
  void Set(T value, HSZ topic) {
    Value = value;
    AdviseIfActive(topic);
  }
  bool Update(T value, HSZ topic) {
    if (!(value != Value)) return false;
    Set(value, topic);
    return true;
  }
  T Value{};
};

class CDDEItemDbl : public CDDEItemOf<double> {
 public:
  explicit CDDEItemDbl(const char* name) : CDDEItemOf(name) {}
  HDDEDATA Render(UINT format) override;
  int GetType() override { return TypeDbl; }
};

class CDDEItemInt : public CDDEItemOf<int> {
 public:
  explicit CDDEItemInt(const char* name) : CDDEItemOf(name) {}
  HDDEDATA Render(UINT format) override;
  int GetType() override { return TypeInt; }
};

class CDDEItemShort : public CDDEItemOf<SHORT> {
 public:
  explicit CDDEItemShort(const char* name) : CDDEItemOf(name) {}
  HDDEDATA Render(UINT format) override;
  int GetType() override { return TypeShort; }
};

class CDDEItemStr : public CDDEItem {
 public:
  explicit CDDEItemStr(const char* name) : CDDEItem(name) {}
  HDDEDATA Render(UINT format) override;
  int GetType() override { return TypeStr; }
  // Assigning into the existing string reuses its storage: no allocation per frame.
  void Set(const char* value, HSZ topic) {
    Value.str().assign(value);
    AdviseIfActive(topic);
  }
  bool Update(const char* value, HSZ topic) {
    if (Value == value) return false;
    Set(value, topic);
    return true;
  }
  CString Value;
};

class CDDEItemBool : public CDDEItemOf<int> {
 public:
  explicit CDDEItemBool(const char* name) : CDDEItemOf(name) {}
  HDDEDATA Render(UINT format) override;
  int GetType() override { return TypeBool; }
};

// Positions of the items in a document's table.
enum DdeItemIndex {
  ItemSTR = 0,
  ItemWT,
  ItemSTAT,
  ItemINFO,
  ItemOC,
  ItemBZ,
  ItemMO,
  ItemCZ,
  ItemUNITS,
  ItemMODE,
  ItemCNT,
  ItemWT1,
  ItemWT2,
  ItemWT3,
  DdeItemCount
};

struct DdeItemRow {
  const char* name;
  int type;
};

// Names and types of the 14 items, in table order.
inline constexpr DdeItemRow kDdeItemTable[DdeItemCount] = {
    {"STR", CDDEItem::TypeStr},    {"WT", CDDEItem::TypeDbl},  {"STAT", CDDEItem::TypeStr},
    {"INFO", CDDEItem::TypeStr},   {"OC", CDDEItem::TypeBool}, {"BZ", CDDEItem::TypeBool},
    {"MO", CDDEItem::TypeBool},    {"CZ", CDDEItem::TypeBool}, {"UNITS", CDDEItem::TypeShort},
    {"MODE", CDDEItem::TypeShort}, {"CNT", CDDEItem::TypeInt}, {"WT1", CDDEItem::TypeDbl},
    {"WT2", CDDEItem::TypeDbl},    {"WT3", CDDEItem::TypeDbl},
};

// The banner item INFO carries from the document's start.
inline constexpr const char kDdeBanner[] =
    "Tarvex Server Ver 2.30.1 Compiled: May 24 2017 09:31:39";

// The display line before the first frame: 20 blanks.
inline constexpr const char kDdeBlankDisplayLine[] = "                    ";

// A new item of the given type code; NULL for a code outside 0..4.
CDDEItem* CreateDDEItem(int type, const char* name);
// Fills items[0..13] from the item table (the document's start does this);
// STR and STAT start blank.
void CreateDDEItems(CDDEItem* (&items)[DdeItemCount]);
// Deletes every item that is set and clears its slot.
void DeleteDDEItems(CDDEItem* (&items)[DdeItemCount]);
// The first item whose name handle compares equal with item, or NULL.
CDDEItem* FindItemIn(CDDEItem* const (&items)[DdeItemCount], HSZ item);
