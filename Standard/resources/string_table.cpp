// The program's string table: identifier and text, as data.
// Ordered by identifier so LoadStringResource can search it.
#include "string_table.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr StringResource kStrings[] = {
    {128, "Tarvex"},
    {129, "\nDTarvex\nTarvex\n\n\nTarvex.Document\nTarvex Document"},
    {10004, "Interrupted function call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Address fault"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Resource temporarily unavailable (Would block)"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Cannot assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Cannot send after socket shutdown"},
    {10059, "Too many references"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Loop"},
    {10063, "Name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disk quota"},
    {10070, "Stale"},
    {10071, "Remote"},
    {10091, "Network subsystem is unavailable"},
    {10092, "WINSOCK.DLL version out of range"},
    {10093, "Successful WSAStartup() not yet performed"},
    {10101, "Graceful shutdown in progress"},
    {11001, "Host not found"},
    {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable error"},
    {11004, "Valid name no data record of requested type"},
    {32771, "Perform repair operation on corrupt database"},
    {32772, "Reduce the database file size and improve performance"},
    {32773, "Erase the transaction table from the database"},
    {32774, "Configure the name and communications settings for each indicator"},
    {32778, "Configure general information"},
    {57344, "Tarvex"},
    {57345, "Ready"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {61204, "WinSock Initialization Failed"},
    {61216, "Could not initialize DDE server!"},
    {61217, "Error Loading Icon"},
    {61219, "Exit Tarvex?"},
    {61221, "Socket creation failed."},
    {61222, "Error starting comm thread!"},
    {61223, "Communications error starting port: %s\r\n%s"},
    {61224, "Invalid Control Code"},
    {61225, "Invalid Hexadecimal Code"},
    {61226, "Could not initialize COM dll"},
    {61227,
     "You cannot delete the profile after changing the profile ID.\r\nClick OK or Cancel first."},
    {61228, "Are you sure you want to delete the profile: %s?"},
    {61229, "Invalid sample size"},
    {61230, "Place the sample items on the scale\r\n\nAllow motion to settle."},
    {61231, "Weight is zero"},
    {61233,
     "Compact Database?\r\n\nMake sure all indicators are off and there\r\nare no other processes "
     "using the database when performing compact\r\noperation."},
    {61235,
     "Repair Database?\r\n\nMake sure all indicators are off and there\r\nare no other processes "
     "using the database when performing repair."},
    {61237, "Erase Transaction Table?\r\n\nAll data retrieved from indicators will be lost"},
    {61238,
     "Are you sure you want to erase the transaction table?\r\n\nAll data retrieved from "
     "indicators will be lost"},
};

}  // namespace

const char* LoadStringResource(unsigned id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const StringResource& s, unsigned v) { return s.id < v; });
  return (it != std::end(kStrings) && it->id == id) ? it->text : "";
}

const StringResource* StringTableBegin() {
  return std::begin(kStrings);
}
const StringResource* StringTableEnd() {
  return std::end(kStrings);
}
