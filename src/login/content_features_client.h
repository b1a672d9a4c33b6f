// The log-in layer's answer to what the lower floors ask of the server's feature switches
// (world/content_features.h): the character-list flags and the feature word it keeps.
#pragma once

class ContentFeatures;

ContentFeatures& ClientContentFeatures();
// Installs ClientContentFeatures (start-up; tests that want the real switches).
void InstallClientContentFeatures();
