/* A media-space query library for the tests, built against the program's
 * header: it answers from a table of the files its space holds.
 *
 * Set-up: refused (7) for the user "refused" and for an empty password.
 * Until a set-up succeeds every request answers -3 (not connected).
 * A record of another size or version answers -20.
 *
 * Command 2 knows the leaf names of kFiles (case as written) and answers
 * "<space>/<name without extension>_<track label>.mxf", the space being the
 * folder VANTREL_TEST_MEDIA_SPACE names, else "/space"; "nopath.mxf" is known
 * and answered with 0 and a null path; any other name is -2 (not found).
 * Commands 3 to 5 answer "mob<command>:<leaf>[:<track label>]" for any leaf.
 *
 * EditShareTestCounts, EditShareTestLastRequest, EditShareTestLastSetup and
 * EditShareTestReset let a test see what the library was given. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "model/EditShareQuery.h"

static const char* const kFiles[] = {"harbour.mov", "clip.MXF", "clip.mxf", "take.mov", "nopath.mxf"};

static int g_setups;
static int g_queries;
static int g_connected;
static EditShareRequest g_last;
static char g_host[256];
static char g_user[256];
static size_t g_passwordLength;
static char g_answer[512];

static void copyText(char* to, size_t size, const char* from) {
  snprintf(to, size, "%s", from ? from : "(null)");
}

int EditShareQuerySetup(const char* serverHost, const char* user, const char* password) {
  ++g_setups;
  copyText(g_host, sizeof g_host, serverHost);
  copyText(g_user, sizeof g_user, user);
  g_passwordLength = password ? strlen(password) : 0;
  if (!password || !*password || (user && strcmp(user, "refused") == 0)) {
    g_connected = 0;
    return 7;
  }
  g_connected = 1;
  return 0;
}

static int knownFile(const char* leaf) {
  size_t i;
  for (i = 0; leaf && i < sizeof kFiles / sizeof kFiles[0]; ++i) {
    if (strcmp(leaf, kFiles[i]) == 0) return 1;
  }
  return 0;
}

int EditShareQuery(int32_t kind, EditShareRequest* request) {
  ++g_queries;
  if (!request) return -21;
  g_last = *request;
  if (kind != EDIT_SHARE_QUERY_KIND || request->size != sizeof(EditShareRequest) ||
      request->version != EDIT_SHARE_REQUEST_VERSION) {
    return -20;
  }
  if (!g_connected) return -3;
  switch (request->command) {
    case EditShareVersion:
      request->versionAnswer = "TableQuery 1.0";
      return 0;
    case EditShareMediaPath: {
      const char* leaf = request->argument;
      const char* space = getenv("VANTREL_TEST_MEDIA_SPACE");
      const char* dot;
      if (!knownFile(leaf)) return EDIT_SHARE_NOT_FOUND;
      if (strcmp(leaf, "nopath.mxf") == 0) {
        request->answer = NULL;
        return 0;
      }
      dot = strrchr(leaf, '.');
      if (!space || !*space) space = "/space";
      snprintf(g_answer, sizeof g_answer, "%s/%.*s_%s.mxf", space, (int)(dot ? dot - leaf : (long)strlen(leaf)), leaf,
               request->text ? request->text : "");
      request->answer = g_answer;
      return 0;
    }
    case EditShareMasterMobId:
    case EditShareTapeMobId:
      snprintf(g_answer, sizeof g_answer, "mob%u:%s", request->command, request->argument ? request->argument : "");
      request->answer = g_answer;
      return 0;
    case EditShareFileMobId:
      snprintf(g_answer, sizeof g_answer, "mob%u:%s:%s", request->command, request->argument ? request->argument : "",
               request->text ? request->text : "(null)");
      request->answer = g_answer;
      return 0;
    default:
      return -4;
  }
}

void EditShareTestCounts(int* setups, int* queries) {
  if (setups) *setups = g_setups;
  if (queries) *queries = g_queries;
}

void EditShareTestLastRequest(EditShareRequest* request) {
  if (request) *request = g_last;
}

/* The server and user of the last set-up, and the length of its password
 * (the password itself is not handed back). */
void EditShareTestLastSetup(char* host, char* user, size_t size, size_t* passwordLength) {
  if (host) copyText(host, size, g_host);
  if (user) copyText(user, size, g_user);
  if (passwordLength) *passwordLength = g_passwordLength;
}

void EditShareTestReset(void) {
  g_setups = 0;
  g_queries = 0;
  g_connected = 0;
  memset(&g_last, 0, sizeof g_last);
}
