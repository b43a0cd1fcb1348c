#include "ddeitem.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// One-cell XlTable block: table header (type, size, rows, columns), then one
// record (type, size, value). All words little-endian.
constexpr WORD tdtTable = 0x0010;
constexpr WORD tdtFloat = 0x0001;
constexpr WORD tdtString = 0x0002;
constexpr WORD tdtBool = 0x0003;
constexpr WORD tdtInt = 0x0006;
constexpr std::size_t kXlHeaderSize = 12;
// The length byte of a string record holds at most 255.
constexpr std::size_t kXlMaxString = 255;

void PutWord(BYTE* at, WORD w) {
  at[0] = static_cast<BYTE>(w & 0xFF);
  at[1] = static_cast<BYTE>(w >> 8);
}

void PutHeader(BYTE* block, WORD record_type, WORD record_size) {
  PutWord(block + 0, tdtTable);
  PutWord(block + 2, 4);
  PutWord(block + 4, 1);
  PutWord(block + 6, 1);
  PutWord(block + 8, record_type);
  PutWord(block + 10, record_size);
}

HDDEDATA MakeHandle(HSZ item, const void* data, std::size_t size, UINT format) {
  return DdeCreateDataHandle(DdeInst, static_cast<const BYTE*>(data), static_cast<DWORD>(size), 0,
                             item, format, 0);
}

HDDEDATA RenderFloat(HSZ item, double value, UINT format) {
  BYTE block[kXlHeaderSize + 8];
  PutHeader(block, tdtFloat, 8);
  // The double's own bytes: IEEE little-endian on every platform we build for.
  std::memcpy(block + kXlHeaderSize, &value, 8);
  return MakeHandle(item, block, sizeof block, format);
}

// Before "XlTable" is registered its number is 0, which no request may match.
bool IsXlTable(UINT format) {
  return XlTableFormat != 0 && format == XlTableFormat;
}

HDDEDATA RenderText(HSZ item, int value, UINT format) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "%d", value);
  return MakeHandle(item, text, static_cast<std::size_t>(n) + 1, format);
}

// "%g" as the C locale writes it, whatever locale the window toolkit has set:
// clients read a point as the decimal separator.
HDDEDATA RenderText(HSZ item, double value, UINT format) {
  char text[32];
  auto [end, ec] =
      std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 6);
  *end = '\0';
  return MakeHandle(item, text, static_cast<std::size_t>(end - text) + 1, format);
}

}  // namespace

CDDEItem::CDDEItem(const char* name)
    : ItemHsz(DdeCreateStringHandleA(DdeInst, name, 0)), Name(name) {}

CDDEItem::~CDDEItem() {
  if (ItemHsz) DdeFreeStringHandle(DdeInst, ItemHsz);
}

void CDDEItem::PostAdvise(HSZ topic) {
  DdePostAdvise(DdeInst, topic, ItemHsz);
}

HDDEDATA CDDEItemDbl::Render(UINT format) {
  if (IsXlTable(format)) return RenderFloat(ItemHsz, Value, format);
  return RenderText(ItemHsz, Value, format);
}

HDDEDATA CDDEItemInt::Render(UINT format) {
  if (IsXlTable(format)) return RenderFloat(ItemHsz, static_cast<double>(Value), format);
  return RenderText(ItemHsz, Value, format);
}

HDDEDATA CDDEItemShort::Render(UINT format) {
  if (IsXlTable(format)) {
    BYTE block[kXlHeaderSize + 2];
    PutHeader(block, tdtInt, 2);
    PutWord(block + kXlHeaderSize, static_cast<WORD>(Value));
    return MakeHandle(ItemHsz, block, sizeof block, format);
  }
  return RenderText(ItemHsz, static_cast<int>(Value), format);
}

HDDEDATA CDDEItemStr::Render(UINT format) {
  if (IsXlTable(format)) {
    // A string record's length is one byte: a longer value is cut to 255
    // characters so the length byte and the characters that follow agree.
    BYTE block[kXlHeaderSize + 1 + kXlMaxString];
    std::size_t len = static_cast<std::size_t>(Value.GetLength());
    if (len > kXlMaxString) len = kXlMaxString;
    PutHeader(block, tdtString, static_cast<WORD>(len + 1));
    block[kXlHeaderSize] = static_cast<BYTE>(len);
    std::memcpy(block + kXlHeaderSize + 1, Value.c_str(), len);
    return MakeHandle(ItemHsz, block, kXlHeaderSize + 1 + len, format);
  }
  return MakeHandle(ItemHsz, Value.c_str(), static_cast<std::size_t>(Value.GetLength()) + 1,
                    format);
}

HDDEDATA CDDEItemBool::Render(UINT format) {
  if (IsXlTable(format)) {
    BYTE block[kXlHeaderSize + 2];
    PutHeader(block, tdtBool, 2);
    block[kXlHeaderSize] = static_cast<BYTE>(Value & 0xFF);
    block[kXlHeaderSize + 1] = 0;
    return MakeHandle(ItemHsz, block, sizeof block, format);
  }
  return MakeHandle(ItemHsz, Value ? "1" : "0", 2, format);
}

CDDEItem* CreateDDEItem(int type, const char* name) {
  switch (type) {
    case CDDEItem::TypeDbl:
      return new CDDEItemDbl(name);
    case CDDEItem::TypeInt:
      return new CDDEItemInt(name);
    case CDDEItem::TypeShort:
      return new CDDEItemShort(name);
    case CDDEItem::TypeStr:
      return new CDDEItemStr(name);
    case CDDEItem::TypeBool:
      return new CDDEItemBool(name);
    default:
      return nullptr;
  }
}

void CreateDDEItems(CDDEItem* (&items)[DdeItemCount]) {
  for (int i = 0; i < DdeItemCount; ++i) {
    items[i] = CreateDDEItem(kDdeItemTable[i].type, kDdeItemTable[i].name);
  }
  // The text items start as the document's reading does: a blank display line
  // and no status, so a client asking before the first frame reads those.
  static_cast<CDDEItemStr*>(items[ItemSTR])->Value = kDdeBlankDisplayLine;
  static_cast<CDDEItemStr*>(items[ItemSTAT])->Value = "  ";
}

void DeleteDDEItems(CDDEItem* (&items)[DdeItemCount]) {
  for (CDDEItem*& item : items) {
    delete item;
    item = nullptr;
  }
}

CDDEItem* FindItemIn(CDDEItem* const (&items)[DdeItemCount], HSZ item) {
  for (CDDEItem* candidate : items) {
    if (candidate && DdeCmpStringHandles(candidate->ItemHsz, item) == 0) return candidate;
  }
  return nullptr;
}
