// Must not build: a face acts through the station's verbs, under its rules,
// and never on the tuning core past it.
#include "station/station.h"

void Probe(rastel::Station& station) { (void)station.Core().ReadStatus(); }
