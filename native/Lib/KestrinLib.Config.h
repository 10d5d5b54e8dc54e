// Namespace configuration of the Kestrin utility library: every header of
// the library opens its declarations with these macros so that the
// namespace name is spelled in one place.
#ifndef KESTRINLIB_CONFIG_H
#define KESTRINLIB_CONFIG_H

#define KESTRIN_NAMESPACE_BEGIN namespace Kestrin {
#define KESTRIN_NAMESPACE_END }

// Marks what the shared library exports, in these headers and in hwid.h;
// everything else is hidden.
#define KESTRIN_EXPORT __attribute__((visibility("default")))

#endif
