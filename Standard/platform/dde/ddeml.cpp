#include "ddeml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dde_transport.h"

struct HSZ__ {
  DWORD inst = 0;
  std::string text;
  std::string folded;
  int refs = 0;
};

struct HDDEDATA__ {
  std::vector<BYTE> bytes;
  HSZ item = nullptr;
  UINT format = 0;
};

namespace {

struct Instance {
  PFNCALLBACK callback = nullptr;
  DWORD flags = 0;
  UINT last_error = DMLERR_NO_ERROR;
  DdeAdviseSink* sink = nullptr;
  // Keyed by the folded text, so one text in any case shares a handle.
  std::unordered_map<std::string, std::unique_ptr<HSZ__>> strings;
  std::unordered_set<HSZ> services;
};

// Every handle ever given out and still alive, so a stale or foreign handle is
// refused instead of followed.
struct Registry {
  std::mutex mutex;
  DWORD next_inst = 1;
  std::map<DWORD, Instance> instances;
  std::unordered_set<const HSZ__*> live_strings;
  std::unordered_map<HDDEDATA, std::pair<DWORD, std::unique_ptr<HDDEDATA__>>> live_data;
  struct Format {
    std::string folded;
    std::string shown;  // as first registered
  };
  std::vector<Format> formats;  // index i is format 0xC000 + i
};

Registry& registry() {
  static Registry r;
  return r;
}

std::string Fold(const char* text) {
  std::string s(text ? text : "");
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

Instance* FindInstance(Registry& r, DWORD inst) {
  auto it = r.instances.find(inst);
  return it == r.instances.end() ? nullptr : &it->second;
}

const HSZ__* LiveString(Registry& r, HSZ hsz) {
  return hsz && r.live_strings.count(hsz) ? hsz : nullptr;
}

}  // namespace

UINT DdeInitializeA(DWORD* inst, PFNCALLBACK callback, DWORD flags, DWORD) {
  if (!inst || *inst != 0) return DMLERR_INVALIDPARAMETER;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  DWORD id = r.next_inst++;
  if (r.next_inst == 0) r.next_inst = 1;
  Instance& in = r.instances[id];
  in.callback = callback;
  in.flags = flags;
  *inst = id;
  return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD inst) {
  // The conversations hold string handles of the instance: they go first.
  dde_transport::EndServer(inst);
  dde_transport::EndClients(inst);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.instances.find(inst);
  if (it == r.instances.end()) return FALSE;
  for (auto& [key, hsz] : it->second.strings) r.live_strings.erase(hsz.get());
  std::erase_if(r.live_data, [inst](const auto& e) { return e.second.first == inst; });
  r.instances.erase(it);
  return TRUE;
}

UINT DdeGetLastError(DWORD inst) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  Instance* in = FindInstance(r, inst);
  if (!in) return DMLERR_DLL_USAGE;
  UINT e = in->last_error;
  in->last_error = DMLERR_NO_ERROR;
  return e;
}

HSZ DdeCreateStringHandleA(DWORD inst, const char* text, int) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  Instance* in = FindInstance(r, inst);
  if (!in) return nullptr;
  if (!text) {
    in->last_error = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  std::string folded = Fold(text);
  auto& slot = in->strings[folded];
  if (!slot) {
    slot = std::make_unique<HSZ__>();
    slot->inst = inst;
    slot->text = text;
    slot->folded = std::move(folded);
    r.live_strings.insert(slot.get());
  }
  ++slot->refs;
  return slot.get();
}

BOOL DdeFreeStringHandle(DWORD inst, HSZ hsz) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  Instance* in = FindInstance(r, inst);
  if (!in || !LiveString(r, hsz) || hsz->inst != inst) return FALSE;
  if (--hsz->refs > 0) return TRUE;
  in->services.erase(hsz);
  r.live_strings.erase(hsz);
  std::string key = hsz->folded;  // the map's erase destroys *hsz
  in->strings.erase(key);
  return TRUE;
}

int DdeCmpStringHandles(HSZ a, HSZ b) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const HSZ__* la = LiveString(r, a);
  const HSZ__* lb = LiveString(r, b);
  if (!la || !lb) return a < b ? -1 : 1;
  int c = la->folded.compare(lb->folded);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

DWORD DdeQueryStringA(DWORD inst, HSZ hsz, char* buffer, DWORD max, int) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const HSZ__* s = LiveString(r, hsz);
  if (!s || s->inst != inst) return 0;
  DWORD len = static_cast<DWORD>(s->text.size());
  if (buffer && max > 0) {
    DWORD n = std::min(len, max - 1);
    std::memcpy(buffer, s->text.data(), n);
    buffer[n] = '\0';
  }
  return len;
}

HDDEDATA DdeCreateDataHandle(DWORD inst, const BYTE* data, DWORD size, DWORD offset, HSZ item,
                             UINT format, UINT) {
  auto handle = std::make_unique<HDDEDATA__>();
  handle->bytes.assign(static_cast<size_t>(offset) + size, 0);
  if (data && size) std::memcpy(handle->bytes.data() + offset, data, size);
  handle->item = item;
  handle->format = format;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (!FindInstance(r, inst)) return nullptr;
  HDDEDATA key = handle.get();
  r.live_data.emplace(key, std::make_pair(inst, std::move(handle)));
  return key;
}

DWORD DdeGetData(HDDEDATA data, BYTE* dest, DWORD max, DWORD offset) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.live_data.find(data);
  if (it == r.live_data.end()) return 0;
  const std::vector<BYTE>& bytes = it->second.second->bytes;
  if (!dest) return static_cast<DWORD>(bytes.size());
  if (offset >= bytes.size()) return 0;
  DWORD n = std::min<DWORD>(max, static_cast<DWORD>(bytes.size() - offset));
  std::memcpy(dest, bytes.data() + offset, n);
  return n;
}

BOOL DdeCopyData(HDDEDATA data, std::vector<BYTE>& out) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.live_data.find(data);
  if (it == r.live_data.end()) {
    out.clear();
    return FALSE;
  }
  const std::vector<BYTE>& bytes = it->second.second->bytes;
  out.assign(bytes.begin(), bytes.end());
  return TRUE;
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.live_data.erase(data) ? TRUE : FALSE;
}

BOOL DdeNameService(DWORD inst, HSZ service, HSZ, UINT command) {
  std::string text;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Instance* in = FindInstance(r, inst);
    if (!in) return FALSE;
    if (!LiveString(r, service) || service->inst != inst) {
      in->last_error = DMLERR_INVALIDPARAMETER;
      return FALSE;
    }
    if (command & DNS_UNREGISTER) {
      if (!in->services.erase(service)) return TRUE;
    } else if (!(command & DNS_REGISTER) || in->services.count(service)) {
      return TRUE;
    }
    text = service->text;
  }
  // Outside the lock: the transport makes and frees handles of the instance.
  if (command & DNS_UNREGISTER) {
    dde_transport::StopServing(inst, text);
    return TRUE;
  }
  std::string error;
  if (!dde_transport::Serve(inst, text, &error)) {
    std::fprintf(stderr, "DDE service %s is not served to other programs: %s\n", text.c_str(),
                 error.c_str());
    dde_transport::SetLastError(inst, DMLERR_SYS_ERROR);
    return FALSE;
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (Instance* in = FindInstance(r, inst); in && LiveString(r, service)) {
    in->services.insert(service);
  }
  return TRUE;
}

BOOL DdePostAdvise(DWORD inst, HSZ topic, HSZ item) {
  DdeAdviseSink* sink = nullptr;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Instance* in = FindInstance(r, inst);
    if (!in) return FALSE;
    sink = in->sink;
  }
  // Outside the lock: the sink asks the server callback for the value, which
  // renders through this layer again.
  if (sink) sink->OnPostAdvise(inst, topic, item);
  dde_transport::PostAdvise(inst, topic, item);
  return TRUE;
}

UINT RegisterClipboardFormatA(const char* name) {
  if (!name || !*name) return 0;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::string folded = Fold(name);
  auto it = std::find_if(r.formats.begin(), r.formats.end(),
                         [&](const Registry::Format& f) { return f.folded == folded; });
  if (it == r.formats.end()) it = r.formats.insert(r.formats.end(), {std::move(folded), name});
  return 0xC000u + static_cast<UINT>(it - r.formats.begin());
}

int GetClipboardFormatNameA(UINT format, char* buffer, int max) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (format < 0xC000u || format - 0xC000u >= r.formats.size()) return 0;
  const std::string& name = r.formats[format - 0xC000u].shown;
  if (buffer && max > 0) {
    const auto n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(max - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(name.size());
}

BOOL DdeSetAdviseSink(DWORD inst, DdeAdviseSink* sink) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  Instance* in = FindInstance(r, inst);
  if (!in) return FALSE;
  in->sink = sink;
  return TRUE;
}

PFNCALLBACK DdeGetCallback(DWORD inst) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  Instance* in = FindInstance(r, inst);
  return in ? in->callback : nullptr;
}

BOOL DdeIsServiceRegistered(DWORD inst, HSZ service) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  Instance* in = FindInstance(r, inst);
  return in && in->services.count(service) ? TRUE : FALSE;
}

namespace dde_transport {

void SetLastError(DWORD inst, UINT error) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (Instance* in = FindInstance(r, inst)) in->last_error = error;
}

std::string StringText(DWORD inst, HSZ hsz) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const HSZ__* s = LiveString(r, hsz);
  return s && s->inst == inst ? s->text : std::string();
}

std::string FormatName(UINT format) {
  if (format == CF_TEXT) return "CF_TEXT";
  char name[256];
  return GetClipboardFormatNameA(format, name, sizeof name) > 0 ? std::string(name) : std::string();
}

UINT FormatFromName(std::string_view name) {
  // Like every other name that travels: without regard to case.
  const std::string folded = Fold(std::string(name).c_str());
  if (folded == "cf_text") return CF_TEXT;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (std::size_t i = 0; i < r.formats.size(); ++i) {
    if (r.formats[i].folded == folded) return 0xC000u + static_cast<UINT>(i);
  }
  return 0;
}

}  // namespace dde_transport
