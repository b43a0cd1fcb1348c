// The data-link prompt over Qt widgets.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "connection_string.h"
#include "datalinks.h"
#include "odbc_link.h"

namespace {

QString Q(const CString& text) {
  return QString::fromUtf8(text.c_str());
}
CString C(const QString& text) {
  return CString(text.toUtf8().toStdString());
}

class DataLinkDialog : public QDialog {
 public:
  DataLinkDialog() {
    setWindowTitle("Database Connection");
    setObjectName("DataLinkDialog");
    auto* form = new QFormLayout;
    driver_ = AddCombo(form, "Driver:", "driver");
    for (const std::string& name : odbc::InstalledDrivers()) driver_->addItem(Q(name));
    source_ = AddCombo(form, "Data source:", "dataSource");
    source_->addItem("(none)", QString());
    for (const std::string& name : odbc::DataSources()) source_->addItem(Q(name), Q(name));
    database_ = AddEdit(form, "Database (file or name):", "database");
    server_ = AddEdit(form, "Server:", "server");
    port_ = AddEdit(form, "Port:", "port");
    user_ = AddEdit(form, "User name:", "user");
    password_ = AddEdit(form, "Password:", "password");
    password_->setEchoMode(QLineEdit::Password);
    shown_ = AddEdit(form, "Connection string:", "connectionString");
    shown_->setReadOnly(true);

    auto* test = new QPushButton("Test connection");
    test->setObjectName("testConnection");
    result_ = new QLabel;
    result_->setObjectName("testResult");
    result_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(test);
    layout->addWidget(result_);
    layout->addWidget(buttons);
    setMinimumWidth(480);

    connect(test, &QPushButton::clicked, this, [this] { TestConnection(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(source_, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    connect(driver_, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    for (QLineEdit* edit : {database_, server_, port_, user_, password_}) {
      connect(edit, &QLineEdit::textChanged, this, [this] { Update(); });
    }
    Update();
  }

  CString ConnectionString() const { return BuildConnectionString(Fields()); }

 private:
  QComboBox* AddCombo(QFormLayout* form, const char* label, const char* name) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    form->addRow(label, combo);
    return combo;
  }
  QLineEdit* AddEdit(QFormLayout* form, const char* label, const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    form->addRow(label, edit);
    return edit;
  }

  DataLinkFields Fields() const {
    DataLinkFields fields;
    fields.Driver = C(driver_->currentText());
    fields.DataSource = C(source_->currentData().toString());
    fields.Database = C(database_->text());
    fields.Server = C(server_->text());
    fields.Port = C(port_->text());
    fields.User = C(user_->text());
    fields.Password = C(password_->text());
    return fields;
  }

  void Update() {
    driver_->setEnabled(source_->currentData().toString().isEmpty());
    shown_->setText(Q(WithoutPassword(ConnectionString())));
    shown_->setCursorPosition(0);
    result_->clear();
  }

  void TestConnection() {
    _Connection connection;
    try {
      connection.Open(ConnectionString(), "", "", adOptionUnspecified);
      result_->setText("Connection succeeded.");
    } catch (const _com_error& e) {
      result_->setText(Q("Connection failed: " + e.Description()));
    }
  }

  QComboBox* driver_;
  QComboBox* source_;
  QLineEdit* database_;
  QLineEdit* server_;
  QLineEdit* port_;
  QLineEdit* user_;
  QLineEdit* password_;
  QLineEdit* shown_;
  QLabel* result_;
};

}  // namespace

_ConnectionPtr IDataSourceLocator::PromptNew() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return {};
  DataLinkDialog dialog;
  if (dialog.exec() != QDialog::Accepted) return {};
  _ConnectionPtr connection;
  if (connection.CreateInstance() != S_OK) return {};
  connection->ConnectionString = dialog.ConnectionString();
  return connection;
}
