#pragma once
// Registers the program's built-in resources (needed once: the code lives in a static library).
void ensureResources();
