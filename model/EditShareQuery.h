/* The interface between the program and an EditShare media space's query
 * library: the request record and the library's two entry points. Plain C,
 * so that a query library can be built against it.
 *
 * The library is a shared object in the program's resources folder, opened
 * by its absolute path and never closed. The program finds its entry
 * points by name, calls EditShareQuerySetup once a load (until one
 * succeeds), then EditShareQuery for each request.
 *
 * The record. The original record was nine 32-bit words (36 bytes) with the
 * texts in 32-bit fields, which cannot carry a pointer of a 64-bit process.
 * This one keeps the fields and their order but gives the texts pointer-sized
 * fields: 56 bytes on 64-bit Linux. Its size field holds sizeof the record and
 * its version field 2, so that a library can refuse a record it does not know
 * (or one laid out for 32 bits, whose size is 36 and version 1).
 *
 * Texts are zero-terminated UTF-8. Answers belong to the library: they stay
 * valid only until the next call into it, and the program copies them or
 * uses them at once. An answer of 0 with a null answer text is the empty
 * text.
 */
#ifndef VANTREL_MODEL_EDIT_SHARE_QUERY_H
#define VANTREL_MODEL_EDIT_SHARE_QUERY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of the record below. */
#define EDIT_SHARE_REQUEST_VERSION 2
/* The first argument of every EditShareQuery call. */
#define EDIT_SHARE_QUERY_KIND 32

/* Commands. */
enum EditShareCommand {
  EditShareVersion = 1,     /* answer (versionAnswer): the library's version */
  EditShareMediaPath = 2,   /* argument: leaf name, text: track label ("V1", "A1"...);
                               answer: the media file's POSIX path */
  EditShareMasterMobId = 3, /* argument: leaf name; answer: master-mob identity */
  EditShareFileMobId = 4,   /* argument: leaf name, text: track label;
                               answer: file source-mob identity */
  EditShareTapeMobId = 5    /* argument: leaf name; answer: tape source-mob identity */
};

/* EditShareQuery's answer for command 2 when the media space has no such
 * file; 0 is success, any other value the library's own. */
#define EDIT_SHARE_NOT_FOUND (-2)

typedef struct EditShareRequest {
  uint32_t size;             /* sizeof(EditShareRequest) */
  uint32_t version;          /* EDIT_SHARE_REQUEST_VERSION */
  uint32_t command;          /* EditShareCommand */
  uint32_t reserved1;        /* 0 */
  const char* versionAnswer; /* set by the library for command 1 */
  const char* argument;      /* commands 2 to 5; null otherwise */
  const char* text;          /* commands 2 and 4 (the empty text when none); null otherwise */
  const char* answer;        /* set by the library for commands 2 to 5 */
  uint32_t reserved2;        /* 0 */
} EditShareRequest;

/* Connects to the server as the user; 0 on success. The password is the
 * library's to use and never to keep in a file or log. */
typedef int (*EditShareQuerySetupProc)(const char* serverHost, const char* user, const char* password);
/* Answers one request; 0 on success. kind is EDIT_SHARE_QUERY_KIND. */
typedef int (*EditShareQueryProc)(int32_t kind, EditShareRequest* request);

int EditShareQuerySetup(const char* serverHost, const char* user, const char* password);
int EditShareQuery(int32_t kind, EditShareRequest* request);

#ifdef __cplusplus
}
#endif

#endif
