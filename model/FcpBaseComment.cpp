/*
 * Passes everything to the plug-in node and adds no state.
 */
#include "model/FcpBaseComment.h"

FcpBaseComment::FcpBaseComment(TarnNode* xmlNode, FcpPlugin* parent, const char* typeName)
    : FcpPlugin(xmlNode, parent, typeName) {}

FcpBaseComment::~FcpBaseComment() = default;
