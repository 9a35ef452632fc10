// The chat list and one conversation against the demo backend.

#include "gallery/gallery.h"

#include "core/preferences.h"
#include "ui/navigator.h"
#include "features/chat/chat_list_screen.h"
#include "features/chat/chat_widgets.h"
#include "features/chat/customer_chat_screen.h"
#include "support/demo_backend.h"
#include "support/widget_helpers.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// The conversation scrolls to its last message a moment after the messages came, and again after
// a bubble is added.
bool scrolledToEnd(CustomerChatScreen* screen) {
  const QScrollBar* bar = screen->messageScroll()->verticalScrollBar();
  return bar->value() == bar->maximum();
}

bool chatReady(QWidget* window) {
  auto* screen = window->findChild<CustomerChatScreen*>();
  return screen && !screen->loading() && screen->listening() && scrolledToEnd(screen);
}
}  // namespace

static GalleryRegistrar chatShots({
    {QStringLiteral("chat_list"),
     [](GalleryContext& g) {
       g.navigator->pushPage(new ChatListScreen);
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* window) {
       auto* screen = window->findChild<ChatListScreen*>();
       return screen && !screen->loading();
     },
     nullptr},
    {QStringLiteral("chat_conversation"),
     [](GalleryContext& g) {
       g.navigator->pushPage(new CustomerChatScreen({{"id", 33}, {"name", "خالد الدوسري"}}, 13));
       return nullptr;
     },
     {1280, 900, 400},
     chatReady,
     [](GalleryContext& g) {
       // A draft in the composer shows how it grows.
       if (auto* field = g.window->findChild<QPlainTextEdit*>(QStringLiteral("chatField")))
         field->setPlainText(QStringLiteral("تم تعديل العنوان، شكراً لتواصلك معنا"));
     }},
    {QStringLiteral("chat_unsent"),
     [](GalleryContext& g) {
       g.navigator->pushPage(new CustomerChatScreen({{"id", 33}, {"name", "خالد الدوسري"}}, 13));
       return nullptr;
     },
     {1280, 900, 400},
     chatReady,
     [](GalleryContext& g) {
       // A Latin message that could not go out: its bubble says so and the text is back in the field.
       auto* screen = g.window->findChild<CustomerChatScreen*>();
       galleryBackend()->setFaults({QStringLiteral("POST /v1/store/chats/13/send 500")});
       screen->messageField()->setPlainText(QStringLiteral("OK, order #1042 ships today"));
       testutil::click(screen->findChild<QPushButton*>(QStringLiteral("chatSend")));
       galleryStep(testutil::waitUntil([&] {
                     return !screen->bubbles().isEmpty() &&
                            screen->bubbles().last()->delivery() == ChatBubble::Delivery::Failed && scrolledToEnd(screen);
                   }),
                   "the message fails");
       galleryBackend()->setFaults({});
     }},
    {QStringLiteral("chat_resent"),
     [](GalleryContext& g) {
       g.navigator->pushPage(new CustomerChatScreen({{"id", 33}, {"name", "خالد الدوسري"}}, 13));
       return nullptr;
     },
     {1280},
     chatReady,
     [](GalleryContext& g) {
       // The message that could not go out, sent again from the field: one bubble, sent (the
       // backend keeps it, so one window only).
       auto* screen = g.window->findChild<CustomerChatScreen*>();
       galleryBackend()->setFaults({QStringLiteral("POST /v1/store/chats/13/send 500")});
       screen->messageField()->setPlainText(QStringLiteral("تم، يُشحن الطلب #1042 اليوم"));
       auto* send = screen->findChild<QPushButton*>(QStringLiteral("chatSend"));
       testutil::click(send);
       galleryStep(testutil::waitUntil([&] {
                     return !screen->bubbles().isEmpty() &&
                            screen->bubbles().last()->delivery() == ChatBubble::Delivery::Failed;
                   }),
                   "the message fails");
       galleryBackend()->setFaults({});
       testutil::click(send);
       galleryStep(testutil::waitUntil([&] {
                     return screen->bubbles().last()->delivery() == ChatBubble::Delivery::Sent && scrolledToEnd(screen);
                   }),
                   "the message is sent again");
     }},
    {QStringLiteral("chat_unanswered"),
     [](GalleryContext& g) {
       g.navigator->pushPage(new CustomerChatScreen({{"id", 33}, {"name", "خالد الدوسري"}}, 13));
       return nullptr;
     },
     {1280, 400},
     chatReady,
     [](GalleryContext& g) {
       // An own message whose answer never came, while the history is read again.
       auto* screen = g.window->findChild<CustomerChatScreen*>();
       const qint64 own = Preferences::instance().integer(QStringLiteral("user_id"));
       screen->onMessage(Json{{"id", 9001}, {"sender_id", own}, {"body", "تم، سنرسل الطلب اليوم"}});
       screen->bubbles().last()->setDelivery(ChatBubble::Delivery::Unknown);
       galleryStep(testutil::waitUntil([&] { return scrolledToEnd(screen); }), "the conversation scrolls down");
     }},
});
