/*
 * Defaults OmValue's special members here, where ImplObject and OmStream are included, because the
 * header only forward-declares both classes.
 */
#include "sdk/aaf/om/OmValue.h"

#include "sdk/aaf/impl/ImplObject.h"
#include "sdk/aaf/om/OmStream.h"

OmValue::OmValue() = default;
OmValue::OmValue(const OmValue& other) = default;
OmValue& OmValue::operator=(const OmValue& other) = default;
OmValue::OmValue(OmValue&& other) noexcept = default;
OmValue& OmValue::operator=(OmValue&& other) noexcept = default;
OmValue::~OmValue() = default;
