/* Export control for libkovrel. The build defines KOVREL_BUILDING while it
 * compiles the library; everything not marked KOVREL_API stays hidden. */
#ifndef KOVREL_EXPORT_H
#define KOVREL_EXPORT_H

#if defined(_WIN32) || defined(__CYGWIN__)
#  ifdef KOVREL_BUILDING
#    define KOVREL_API __declspec(dllexport)
#  else
#    define KOVREL_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && __GNUC__ >= 4
#  define KOVREL_API __attribute__((visibility("default")))
#else
#  define KOVREL_API
#endif

#endif /* KOVREL_EXPORT_H */
