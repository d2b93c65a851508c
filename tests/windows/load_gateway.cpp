// Loads kovrelgateway.dll as the host does and says whether it loaded:
//
//   kovrel_gateway_load_dll GATEWAY [LIBKOVREL]
//
// LIBKOVREL, when given, is loaded first; the gateway's import of
// libkovrel.dll then binds to it, since Windows binds an import to a loaded
// module of the same name. The gateway's other dependencies are looked for
// beside it and in the system directory only, never on PATH; libkovrel.dll
// does not lie beside it in the build. The host's libraries (the stand-ins
// and libintl) are this program's own.
//
// Windows refuses to load a DLL when a name it imports is missing. Wine
// loads it and binds the name to a stub that aborts when called, so once
// the gateway is loaded every import is checked against the export of its
// DLL, and an unbound one is reported as Windows reports a missing name.
//
// Prints "loaded" and exits 0, or prints "error <code>" (126: a DLL is
// missing, 127: a name is missing) and exits 1; exits 2 on a usage or
// preload error.
#include <windows.h>

#include <cstdio>
#include <string>

#include <libintl.h>

#include "standin/host.hpp"

namespace {

// LoadLibraryEx with a search flag wants a full path with a drive.
std::string full_path(const char *path) {
  char buffer[MAX_PATH];
  const DWORD n = GetFullPathNameA(path, MAX_PATH, buffer, nullptr);
  return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string(path);
}

// The first import of `module` by name that is not bound to the export of
// that name of its DLL, as "dll!name"; empty when all are bound.
std::string unbound_import(HMODULE module) {
  const auto *base = reinterpret_cast<const unsigned char *>(module);
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return "";
  for (const auto *dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(
           base + imports.VirtualAddress);
       dll->Name != 0; ++dll) {
    const char *dll_name = reinterpret_cast<const char *>(base + dll->Name);
    const HMODULE from = GetModuleHandleA(dll_name);
    const auto *names = reinterpret_cast<const IMAGE_THUNK_DATA *>(base + dll->OriginalFirstThunk);
    const auto *bound = reinterpret_cast<const IMAGE_THUNK_DATA *>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++bound) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char *name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData)->Name;
      const FARPROC exported = from != nullptr ? GetProcAddress(from, name) : nullptr;
      if (exported == nullptr || reinterpret_cast<ULONG_PTR>(exported) != bound->u1.Function)
        return std::string(dll_name) + "!" + name;
    }
  }
  return "";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s GATEWAY [LIBKOVREL]\n", argv[0]);
    return 2;
  }
  // The host runs with its libraries loaded: one name of each makes it an
  // import of this program.
  const void *volatile used;
  used = &pvApiCtx;
  used = com_;
  used = reinterpret_cast<const void *>(&Scierror);
  used = gettext("");
  (void)used;

  if (argc == 3 && LoadLibraryA(full_path(argv[2]).c_str()) == nullptr) {
    std::printf("cannot preload %s: error %lu\n", argv[2], GetLastError());
    return 2;
  }
  SetErrorMode(SEM_FAILCRITICALERRORS);
  const HMODULE gateway = LoadLibraryExA(full_path(argv[1]).c_str(), nullptr,
                                         LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                             LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (gateway == nullptr) {
    std::printf("error %lu\n", GetLastError());
    return 1;
  }
  const std::string unbound = unbound_import(gateway);
  if (!unbound.empty()) {
    std::printf("error %lu (%s)\n", static_cast<unsigned long>(ERROR_PROC_NOT_FOUND), unbound.c_str());
    return 1;
  }
  std::printf("loaded\n");
  return 0;
}
