// Must not build: rastelctl links no Qt Widgets.
#include <QWidget>
