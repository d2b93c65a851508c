/*
 * Platform specifics of kovrelgateway, kept in this one place: how the
 * gateway's own names are exported and how the host's data is imported.
 * Everything uses the plain C (cdecl) calling convention.
 */
#ifndef KOVREL_GATEWAY_PLATFORM_H
#define KOVREL_GATEWAY_PLATFORM_H

/* The gateway's four exported names. The build defines
 * KOVREL_GATEWAY_BUILDING while it compiles kovrelgateway; everything not
 * marked stays hidden. */
#if defined(_WIN32) || defined(__CYGWIN__)
#  ifdef KOVREL_GATEWAY_BUILDING
#    define KOVREL_GATEWAY_API __declspec(dllexport)
#  else
#    define KOVREL_GATEWAY_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && __GNUC__ >= 4
#  define KOVREL_GATEWAY_API __attribute__((visibility("default")))
#else
#  define KOVREL_GATEWAY_API
#endif

/* Data of the host's libraries (pvApiCtx, com_). On Windows it must be
 * imported explicitly from the host's DLLs (functions go through the import
 * libraries either way). A build that defines the data itself, as the host
 * does, defines KOVREL_HOST_DATA as empty. */
#ifndef KOVREL_HOST_DATA
#  if defined(_WIN32) || defined(__CYGWIN__)
#    define KOVREL_HOST_DATA __declspec(dllimport)
#  else
#    define KOVREL_HOST_DATA
#  endif
#endif

/* printf-style checking of a host function's format (argument f) and its
 * arguments (from a); gettext keeps the check on the translated format. */
#if defined(__GNUC__)
#  define KOVREL_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#  define KOVREL_PRINTF_LIKE(f, a)
#endif

#endif /* KOVREL_GATEWAY_PLATFORM_H */
