#pragma once
// Tests write to their servers directly (signing in, seeding a record): this hands them the key
// that the app keeps for its write road.

#include "core/api_client.h"

struct TestWrites {
  static WriteAccess access() { return WriteAccess(); }
};
