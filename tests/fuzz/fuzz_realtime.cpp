// A text frame from the realtime server: Engine.IO / Socket.IO decoding, the handshake timings,
// the channel filter and the live message the chat builds from what passes it.

#include "fuzz_support.h"

#include "core/realtime_service.h"
#include "core/socketio_client.h"
#include "features/chat/chat_rules.h"

KESTROVA_FUZZ_INIT

namespace {

void readEvent(const sio::Frame& frame) {
  fuzz::check(frame.data.is_array(), "event arguments are not a list");
  static const QString kMessageSent = ChannelLayer::socketEventName(QStringLiteral("App.Events"), QStringLiteral("message.sent"));
  (void)(frame.event == kMessageSent);
  // The channel named by the frame itself, so the filter's accepting path is reached too.
  std::string own;
  if (!frame.data.empty() && frame.data.front().is_string()) own = frame.data.front().get<std::string>();
  for (const std::string& wire : {own, std::string("private-chat.1"), std::string()}) {
    const Json* data = ChannelLayer::channelData(frame.data, wire);
    if (!data) continue;
    fuzz::check(frame.data.size() >= 2 && data == &frame.data[1], "channel data is not the second argument");
    const Json message = chat::liveMessage(*data);
    fuzz::check(message.is_object() && message.size() == 5, "a live message does not have its five keys");
    (void)chat::isOwnMessage(message, 1);
    (void)chat::messageTime(message);
  }

  // What we decode, we encode to the same event.
  const std::optional<sio::Frame> again = sio::parseFrame(sio::encodeEvent(frame.nsp, frame.event, frame.data));
  fuzz::check(again && again->type == sio::Frame::Type::Event && again->event == frame.event && again->nsp == frame.nsp &&
                  again->data.size() == frame.data.size(),
              "an event does not survive encoding", frame.event.left(100));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<sio::Frame> frame = sio::parseFrame(text);
  if (!frame) return 0;
  using Type = sio::Frame::Type;
  switch (frame->type) {
    case Type::Open: {
      const sio::Heartbeat h = sio::heartbeatFrom(frame->data);
      fuzz::check(h.pingIntervalMs > 0 && h.pingTimeoutMs > 0, "a heartbeat time is not positive");
      break;
    }
    case Type::Event:
      readEvent(*frame);
      break;
    case Type::Connect: {
      const std::optional<sio::Frame> again = sio::parseFrame(sio::encodeConnect(frame->nsp, frame->data));
      fuzz::check(again && again->type == Type::Connect && again->nsp == frame->nsp, "a connect does not survive encoding");
      break;
    }
    case Type::ConnectError:
    case Type::Disconnect:
    case Type::Ack:
      (void)json::text(frame->data);
      break;
    default:
      break;
  }
  return 0;
}
