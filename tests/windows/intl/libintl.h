/* The header of the libintl stand-in (intl.cpp): gettext alone, which is
 * all kovrelgateway uses. */
#ifndef KOVREL_STANDIN_LIBINTL_H
#define KOVREL_STANDIN_LIBINTL_H

#ifdef __cplusplus
extern "C" {
#endif

char *gettext(const char *msgid);

#ifdef __cplusplus
}
#endif

#endif /* KOVREL_STANDIN_LIBINTL_H */
