// Must not build: the window opens no sockets; Qt Network is not in its view.
#include <QTcpSocket>
