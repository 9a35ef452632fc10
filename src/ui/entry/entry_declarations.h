#pragma once
// The classes an entry screen's header names without needing their definitions.

class QBoxLayout;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class AppBar;
class EntryBinder;
class EntryCartView;
class EntryPanels;
class EntrySession;
class EntrySummary;
class EntryTiles;
class ProductFilters;
class ProductGrid;
