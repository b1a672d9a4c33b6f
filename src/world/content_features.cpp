/*
 * Holds one process-wide pointer to the installed answers, falling back to a default object that
 * answers no to everything.
 */
#include "world/content_features.h"

namespace {
ContentFeatures g_none;
ContentFeatures* g_installed = nullptr;
}  // namespace

void SetContentFeatures(ContentFeatures* features) { g_installed = features; }
ContentFeatures& GetContentFeatures() { return g_installed != nullptr ? *g_installed : g_none; }
bool ContentFeaturesInstalled() { return g_installed != nullptr; }
