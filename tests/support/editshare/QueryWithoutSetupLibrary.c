/* A media-space query library for the tests that lacks its set-up entry
 * point: only EditShareQuery, which answers the version and -2 to anything
 * else. EditShareTestCounts counts its calls. */
#include <stddef.h>

#include "model/EditShareQuery.h"

static int g_queries;

int EditShareQuery(int32_t kind, EditShareRequest* request) {
  ++g_queries;
  if (!request || kind != EDIT_SHARE_QUERY_KIND || request->size != sizeof(EditShareRequest) ||
      request->version != EDIT_SHARE_REQUEST_VERSION) {
    return -20;
  }
  if (request->command == EditShareVersion) {
    request->versionAnswer = "NoSetup 1.0";
    return 0;
  }
  return EDIT_SHARE_NOT_FOUND;
}

void EditShareTestCounts(int* setups, int* queries) {
  if (setups) *setups = 0;
  if (queries) *queries = g_queries;
}
