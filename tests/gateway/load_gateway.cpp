// Loads kovrelgateway as the host does (by path, immediate binding) and
// says whether it loaded:
//
//   kovrel_gateway_load GATEWAY [LIBKOVREL]
//
// LIBKOVREL, when given, is loaded first, in place of the libkovrel that the
// system loader would find; the gateway, which carries no search path of
// its own, then binds to it by its soname. The host's libraries are this
// program's own (the stand-ins). Prints "loaded" and exits 0, or prints the
// loader's message and exits 1; exits 2 on a usage or preload error.
#include <cstdio>

#include <dlfcn.h>

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s GATEWAY [LIBKOVREL]\n", argv[0]);
    return 2;
  }
  if (argc == 3 && dlopen(argv[2], RTLD_NOW | RTLD_LOCAL) == nullptr) {
    std::printf("cannot preload %s: %s\n", argv[2], dlerror());
    return 2;
  }
  if (dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) == nullptr) {
    std::printf("%s\n", dlerror());
    return 1;
  }
  std::printf("loaded\n");
  return 0;
}
