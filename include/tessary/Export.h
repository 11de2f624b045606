#pragma once

// Marks a function that libtessary.so exports under its plain C name. The
// library is built with hidden visibility; only what carries this leaves it.

#define TESSARY_API extern "C" __attribute__((visibility("default")))
