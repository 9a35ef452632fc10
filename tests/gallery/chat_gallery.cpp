// The chat list and one conversation against the demo backend.

#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "features/chat/chat_list_screen.h"
#include "features/chat/customer_chat_screen.h"

#include <QPlainTextEdit>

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
     [](QWidget* window) {
       auto* screen = window->findChild<CustomerChatScreen*>();
       return screen && !screen->loading() && screen->listening();
     },
     [](GalleryContext& g) {
       // A draft in the composer shows how it grows.
       if (auto* field = g.window->findChild<QPlainTextEdit*>(QStringLiteral("chatField")))
         field->setPlainText(QStringLiteral("تم تعديل العنوان، شكراً لتواصلك معنا"));
     }},
});
