// The real Socket.IO peer driver of the realtime tests, built into this program too.
#include "realtime/socketio_peer.cpp"
