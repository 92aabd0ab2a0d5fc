#pragma once
// The soundtrack's instruments, each synthesised by our own code.

#include <optional>
#include <string>

#include "tools/s3m/s3m_writer.h"

// The instrument of that name, at full volume; nothing for an unknown name.
std::optional<s3m::Sample> MakeInstrument(const std::string& name);
