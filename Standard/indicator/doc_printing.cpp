// Ticket printing: empty until that area is built.
#include "indicator/tessmarkdoc.h"

// Completed with the ticket printing.
void CTessmarkDoc::PrintTicket(const char* const*) {}
