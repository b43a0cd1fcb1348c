#include "connection_string.h"

namespace {

// Calls `visit(part, trimmed key, position of "=" or -1, is last)` for each
// ";"-separated part.
template <class Visit>
void ForEachPart(const CString& text, Visit visit) {
  int start = 0;
  while (start <= text.GetLength()) {
    // A ";" inside a braced value belongs to the value.
    int end = start;
    bool braced = false;
    while (end < text.GetLength() && (braced || text[end] != ';')) {
      if (text[end] == '{') braced = true;
      if (text[end] == '}') braced = false;
      ++end;
    }
    CString part = text.Mid(start, end - start);
    int eq = part.Find('=');
    CString key = eq >= 0 ? part.Left(eq) : part;
    key.Trim();
    visit(part, key, eq, end == text.GetLength());
    start = end + 1;
  }
}

void AppendPair(CString& out, const char* key, const CString& value) {
  if (value.IsEmpty()) return;
  if (!out.IsEmpty()) out += ";";
  bool braces = value.Find(';') >= 0 || value.Find('{') >= 0 || value.Find('}') >= 0;
  out += CString(key) + "=" + (braces ? "{" + value + "}" : value);
}

}  // namespace

CString ConnectionStringValue(const CString& text, const char* key) {
  CString found;
  bool done = false;
  ForEachPart(text, [&](const CString& part, const CString& k, int eq, bool) {
    if (done || eq < 0 || k.CompareNoCase(key) != 0) return;
    found = part.Mid(eq + 1);
    found.Trim();
    if (found.GetLength() >= 2 && found[0] == '{' && found[found.GetLength() - 1] == '}') {
      found = found.Mid(1, found.GetLength() - 2);
    }
    done = true;
  });
  return found;
}

CString WithoutPassword(const CString& text) {
  CString out;
  ForEachPart(text, [&](const CString& part, const CString& key, int eq, bool last) {
    const bool password = key.CompareNoCase("PWD") == 0 || key.CompareNoCase("Password") == 0;
    out += eq >= 0 && password && eq + 1 < part.GetLength() ? part.Left(eq + 1) + "****" : part;
    if (!last) out += ";";
  });
  return out;
}

CString BuildConnectionString(const DataLinkFields& fields) {
  CString out;
  if (!fields.DataSource.IsEmpty()) {
    AppendPair(out, "DSN", fields.DataSource);
  } else {
    AppendPair(out, "Driver", fields.Driver);
  }
  AppendPair(out, "Database", fields.Database);
  AppendPair(out, "Servername", fields.Server);
  AppendPair(out, "Port", fields.Port);
  AppendPair(out, "UID", fields.User);
  AppendPair(out, "PWD", fields.Password);
  return out;
}
