#pragma once

#include <string>

// The question-answering client: one question is posted to a knowledge base's endpoint and
// the first answer of the reply comes back. Its settings live in the settings file
// "VemtoCode.ini", section "QnA": "Host" (a host name, or an address with its scheme),
// "KnowledgeBase" and "EndpointKey".

// Reads the question-answering settings; asks made before it read them on first use.
void qna_maker_init();

// The endpoint built from the settings; "" when no host is configured.
std::string QnaEndpoint();
std::string QnaEndpointKey();

// Posts {"question": AQuestion} to AEndpoint with "Authorization: EndpointKey <AKey>" and
// answers the text of the first answer in the reply. Any failure (no endpoint, no connection,
// an error status, a reply without answers, no reply within ATimeOutMs) answers "". The
// calling thread's events keep being processed while it waits.
std::string qna_maker_ask(const std::string &AEndpoint, const std::string &AKey, const std::string &AQuestion,
                          int ATimeOutMs = 15000);
