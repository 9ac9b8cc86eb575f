#pragma once
// Inside the resources: what each system supplies.
#include "platform/resource_archive.h"
#include "platform/resources.h"

// The archive appended to the running executable, read from the executable's
// own file mapped read-only for the life of the process; empty when there is
// none. Called once, by get_resource.
ResourceArchiveC map_own_archive();
