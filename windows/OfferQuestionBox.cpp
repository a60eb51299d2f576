#include "windows/OfferQuestionBox.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>

QMessageBox *ShowOfferQuestion(QWidget *parent, const OfferQuestion &question,
                               std::function<void(OfferAnswer)> answered)
{
    auto *box = new QMessageBox(QMessageBox::Question, question.title, question.text, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("OfferQuestion"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *resume = nullptr;
    QPushButton *accept;
    if (question.canResume) {
        resume = box->addButton(QStringLiteral("Resume"), QMessageBox::AcceptRole);
        accept = box->addButton(QStringLiteral("Save as new"), QMessageBox::AcceptRole);
        box->addButton(QMessageBox::No);
        box->setDefaultButton(resume);
    } else {
        accept = box->addButton(QMessageBox::Yes);
        box->addButton(QMessageBox::No);
    }
    box->setEscapeButton(QMessageBox::No);
    // finished comes once, for a button and for the close box alike.
    QObject::connect(box, &QMessageBox::finished, box, [box, resume, accept, answered = std::move(answered)] {
        const QAbstractButton *clicked = box->clickedButton();
        answered(clicked && clicked == resume   ? OfferAnswer::Resume
                 : clicked && clicked == accept ? OfferAnswer::Accept
                                                : OfferAnswer::Decline);
    });
    box->show();
    return box;
}
