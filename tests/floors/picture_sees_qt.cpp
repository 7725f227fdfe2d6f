// Must not build: the picture room sees no Qt.
#include <QObject>
