#pragma once
// Everything an invoice entry screen builds from, in one include: the entry kit's parts and the
// widgets they hand out.

#include "ui/entry/entry_batches.h"
#include "ui/entry/entry_binder.h"
#include "ui/entry/entry_cart_view.h"
#include "ui/entry/entry_fields.h"
#include "ui/entry/entry_page.h"
#include "ui/entry/entry_panels.h"
#include "ui/entry/entry_parts.h"
#include "ui/entry/entry_result_overlay.h"
#include "ui/entry/entry_scan.h"
#include "ui/entry/entry_session.h"
#include "ui/entry/entry_totals_view.h"
#include "ui/entry/entry_widgets.h"
#include "ui/entry/product_filters.h"
#include "ui/entry/product_grid.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
