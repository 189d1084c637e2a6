#pragma once
// Every enumeration of the layout with its code conversions.
#include "model/conversions.h"     // IWYU pragma: export
#include "model/document_codes.h"  // IWYU pragma: export
#include "model/event_codes.h"     // IWYU pragma: export
#include "model/layout_codes.h"    // IWYU pragma: export
#include "model/tax_codes.h"       // IWYU pragma: export
