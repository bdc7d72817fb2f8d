/*
 * Gives effect nodes, made from XML or by name, the type name "EFFECT".
 */
#include "model/FcpBaseEffect.h"

FcpBaseEffect::FcpBaseEffect(TarnNode* xmlNode, FcpPlugin* owner) : FcpPlugin(xmlNode, owner, "EFFECT") {}

FcpBaseEffect::FcpBaseEffect(const char* effectName, FcpPlugin* owner) : FcpPlugin(effectName, owner, "EFFECT") {}

FcpBaseEffect::~FcpBaseEffect() = default;
