// For tests that drive an office: the office libraries keep their type
// descriptions in caches of their own for the life of the process, which the
// leak checker cannot see as reachable. Only allocations made inside those
// libraries are passed over. The bridge's reader thread drops a request it was
// serving when the office ends in the middle of a call ("Binary URP bridge
// disposed during call"), which happens whenever a test closes the office's
// window or ends the office under a running call.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libuno_cppu.so\n"
         "leak:libuno_sal.so\n"
         "leak:libgcc3_uno.so\n"
         "leak:libuno_cppuhelpergcc3.so\n"
         "leak:libbinaryurplo.so\n";
}
