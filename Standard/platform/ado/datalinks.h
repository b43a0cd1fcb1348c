// The data-link prompt: a dialog in which the user picks an installed ODBC
// driver or data source, fills in the database, server, port, user and
// password, tries the connection, and gets a connection string.
#pragma once

#include "adodb.h"

class IDataSourceLocator {
 public:
  // Shows the dialog modally. Returns a new, closed connection whose
  // ConnectionString is what the user built; an empty pointer when the user
  // cancelled or no window system runs in this process.
  _ConnectionPtr PromptNew();
};
