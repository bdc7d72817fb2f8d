#include "model/FcpxMarker.h"

FcpxMarker::FcpxMarker(TarnNode* xmlNode, FcpPlugin* parent) : FcpPlugin(xmlNode, parent, "MARKER") {}

FcpxMarker::~FcpxMarker() = default;
