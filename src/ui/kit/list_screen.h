#pragma once
// The usual list screen: nothing but its list page, edge to edge.

#include "ui/kit/remote_list.h"

class QWidget;

namespace kit {

class ListPage;

// Lays `screen` out as the list page of `config` and returns the page.
ListPage* fillWithListPage(QWidget* screen, ListConfig config);

}  // namespace kit
