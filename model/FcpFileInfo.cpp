#include "model/FcpFileInfo.h"

FcpFileInfo::FcpFileInfo(TarnNode* xmlNode, FcpPlugin* parent) : FcpPlugin(xmlNode, parent, "FILEINFO") {}

FcpFileInfo::FcpFileInfo(const char* name, FcpPlugin* parent) : FcpPlugin(name, parent, "FILEINFO") {}

FcpFileInfo::~FcpFileInfo() = default;

void resetFileInfoCounters() {}
