#pragma once
#include "tools/s3m/s3m_writer.h"

// The show's music module.
s3m::Song Soundtrack();
