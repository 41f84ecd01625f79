function hljsCorvel(hljs) {
  return {
    name: 'Corvel',
    aliases: ['corvel'],
    case_insensitive: true,
    keywords: {
      keyword: 'AddHandler AddressOf Aggregates And Array As Assigns Async Attributes Await Break ByRef ByVal Call Case ' +
        'Catch Class Const Continue CType Declare Dim Do DownTo Each Else ElseIf End Enum Event Exception Exit Extends ' +
        'Finally For Function Global GoTo Handles If Implements In Inherits Interface Is IsA Lib Loop Me Mod Module ' +
        'Namespace New Next Not Of Optional Or ParamArray Private Property Protected Public Raise RaiseEvent Redim ' +
        'RemoveHandler Return Select Self Shared Soft Static Step Structure Sub Super Then To Try Until Using Var ' +
        'WeakAddressOf Wend While With Xor',
      type: 'Auto Boolean CFStringRef CGFloat Color CString Currency Delegate Double Enumeration Int8 Int16 Int32 ' +
        'Int64 Integer Object OSType PString Ptr Short Single String Structure UInt8 UInt16 UInt32 UInt64 UInteger ' +
        'Variant WindowPtr WString',
      built_in: 'App Date DateTime Dictionary EndOfLine FolderItem JSONItem MessageBox RuntimeException System Thread Timer',
      literal: 'True False Nil'
    },
    contains: [
      { scope: 'string', begin: /"/, end: /"/, contains: [{ begin: /""/ }] },
      hljs.COMMENT(/\bREM\b/, /$/),
      hljs.COMMENT(/'/, /$/),
      hljs.COMMENT(/\/\//, /$/),
      {
        scope: 'number',
        relevance: 0,
        variants: [
          { begin: /&h[0-9a-f]+/ },
          { begin: /&o[0-7]+/ },
          { begin: /&b[01]+/ },
          { begin: /&c(?:[0-9a-f]{8}|[0-9a-f]{6})\b/ },
          { begin: /\b\d+(?:\.\d+)?(?:e-?\d+)?/ }
        ]
      },
      { scope: 'meta', begin: /#(?:ElseIf|EndIf|Else|If|Bad|Pragma|Tag|ExternalMethod)\b/ }
    ]
  };
}
hljs.registerLanguage('corvel', hljsCorvel);
