#!/usr/bin/python3
"""Signs requests with botocore's S3 Signature Version 4 signer.

The tests compare our signer with this independent one. Standard input holds
a JSON array of requests, each an object with "accessKey", "secretKey",
"region", "service", "time" (yyyyMMddTHHmmssZ), "method", "encodedPath",
"query" and "headers" (arrays of [name, value]; header names unique, one of
them "host") and "payloadHash". Standard output receives a JSON array with,
for each request, "authorization", "canonicalRequest", "stringToSign" and
"signature". Exit status 77 means botocore is not installed.
"""

import json
import sys

try:
    from botocore.auth import S3SigV4Auth
    from botocore.awsrequest import AWSRequest
    from botocore.credentials import Credentials
except ImportError as error:
    print(f"botocore is not installed: {error}", file=sys.stderr)
    sys.exit(77)


def sign(request):
    auth = S3SigV4Auth(
        Credentials(request["accessKey"], request["secretKey"]),
        request["service"],
        request["region"],
    )
    headers = dict(request["headers"])
    host = next(value for name, value in headers.items() if name.lower() == "host")
    http = AWSRequest(
        method=request["method"],
        url="https://" + host + request["encodedPath"],
        headers=headers,
        params=[(name, value) for name, value in request["query"]],
    )
    # add_auth() would read the system clock; setting the time and calling
    # its steps one by one signs at the request's own instant.
    http.context["timestamp"] = request["time"]
    for name, value in (("X-Amz-Date", request["time"]), ("X-Amz-Content-SHA256", request["payloadHash"])):
        del http.headers[name]
        http.headers[name] = value
    canonical_request = auth.canonical_request(http)
    string_to_sign = auth.string_to_sign(http, canonical_request)
    signature = auth.signature(string_to_sign, http)
    auth._inject_signature_to_request(http, signature)
    return {
        "authorization": http.headers["Authorization"],
        "canonicalRequest": canonical_request,
        "stringToSign": string_to_sign,
        "signature": signature,
    }


def main():
    requests = json.load(sys.stdin)
    json.dump([sign(request) for request in requests], sys.stdout)


if __name__ == "__main__":
    main()
