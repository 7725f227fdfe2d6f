// Must not build: the radio room sees no Qt.
#include <QObject>
