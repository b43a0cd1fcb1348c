// Drawn pages through Qt: each document is laid out as PDF by QPrinter and
// QPainter, then handed to the printer as one spooler job.
#pragma once

// Makes Qt the printer device factory (CreateDCA). Call after QApplication exists.
void InstallQtPrintDevices();
