// Must not build: the RDS room sees no Qt.
#include <QObject>
