// Must not build: the sound room sees no Qt.
#include <QObject>
